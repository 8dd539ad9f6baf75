// The programs' entry point (linked statically with cmake/start-code-first.ld): before the C
// library starts, the stretch of code that starts run is mapped in one go, so that the C
// library's start, its string functions' resolvers and the static constructors find it mapped
// instead of faulting it in a piece at a time. Then the C library's own entry takes over, with
// the registers and stack as the kernel left them.
asm(R"(
    .text
    .globl cwx_program_entry
    .type cwx_program_entry, @function
cwx_program_entry:
    lea __cwx_start_code_begin(%rip), %rdi
    and $-4096, %rdi
    lea __cwx_start_code_end(%rip), %rsi
    sub %rdi, %rsi
    mov $22, %edx
    mov $28, %eax
    syscall
    xor %edx, %edx
    jmp _start
    .size cwx_program_entry, .-cwx_program_entry
)");
