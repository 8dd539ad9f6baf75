// The programs' entry (linked statically with cmake/start-code-first.ld): before the C library
// starts, what every start reads or writes is mapped in one go, so that the C library's start,
// its string functions' resolvers, the static constructors and the rest find it mapped instead of
// faulting it in a piece at a time: the stretch of code that starts run, the read-only data
// before ICU's, the data made read-only after relocation, the writable data and the 32 KiB of
// stack below the start's (inside the stack the kernel sets up for a start). Then the C
// library's own entry takes over, with the registers and stack as the kernel left them.
//
// Each range is [begin rounded down to its page, end): madvise(begin, end - begin, advice).
asm(R"(
    .text
    .globl cwx_program_entry
    .type cwx_program_entry, @function
cwx_program_entry:
    lea __cwx_start_code_begin(%rip), %rdi
    lea __cwx_start_code_end(%rip), %rsi
    mov $22, %edx
    call cwx_populate_range
    lea __cwx_rodata_begin(%rip), %rdi
    lea __cwx_icu_data_begin(%rip), %rsi
    mov $22, %edx
    call cwx_populate_range
    lea __init_array_start(%rip), %rdi
    lea __data_start(%rip), %rsi
    mov $22, %edx
    call cwx_populate_range
    lea __data_start(%rip), %rdi
    lea _end(%rip), %rsi
    mov $23, %edx
    call cwx_populate_range
    lea -32768(%rsp), %rdi
    mov %rsp, %rsi
    mov $23, %edx
    call cwx_populate_range
    xor %edx, %edx
    jmp _start
    .size cwx_program_entry, .-cwx_program_entry

# rdi: begin, rsi: end, edx: advice (22 MADV_POPULATE_READ, 23 MADV_POPULATE_WRITE)
    .type cwx_populate_range, @function
cwx_populate_range:
    and $-4096, %rdi
    sub %rdi, %rsi
    jbe 1f
    mov $28, %eax
    syscall
1:
    ret
    .size cwx_populate_range, .-cwx_populate_range
)");
