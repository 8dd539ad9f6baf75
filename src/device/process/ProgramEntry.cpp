// The programs' entry (linked statically with cmake/start-code-first.ld): before the C library
// starts, what every start reads or writes is mapped in one go, so that the C library's start,
// its string functions' resolvers, the static constructors and the rest find it mapped instead of
// faulting it in a piece at a time: the stretch of code that starts run, the read-only data
// before ICU's, the data made read-only after relocation, the writable data and the 32 KiB of
// stack below the start's (inside the stack the kernel sets up for a start). Then the C
// library's own entry takes over, with the registers and stack as the kernel left them.
//
// Each range is [begin rounded down to its page, end): madvise(begin, end - begin, advice), the
// advice 22 (MADV_POPULATE_READ) or 23 (MADV_POPULATE_WRITE).
asm(R"(
    .macro cwx_populate begin, end, advice
    lea \begin, %rdi
    lea \end, %rsi
    mov $\advice, %edx
    call cwx_populate_range
    .endm

    .text
    .globl cwx_program_entry
    .type cwx_program_entry, @function
cwx_program_entry:
    cwx_populate __cwx_start_code_begin(%rip), __cwx_start_code_end(%rip), 22
    cwx_populate __cwx_rodata_begin(%rip), __cwx_icu_data_begin(%rip), 22
    cwx_populate __init_array_start(%rip), __data_start(%rip), 22
    cwx_populate __data_start(%rip), _end(%rip), 23
    cwx_populate -32768(%rsp), (%rsp), 23
    xor %edx, %edx
    jmp _start
    .size cwx_program_entry, .-cwx_program_entry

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
