/* Linker script addition for the programs: the code a start runs is placed in one stretch, at
   the front: first the functions a mode switch runs, then the rest of the programs' own code,
   SQLite, and the C++ and C libraries. The libraries a start seldom runs (fonts, images, the
   calendar's libical and ICU, libsodium) follow in .text. The programs' entry
   (src/device/process/ProgramEntry.cpp) maps the stretch in one go before the C library starts,
   instead of one fault at a time as the code first runs. */
SECTIONS
{
  .text.start_code :
  {
    PROVIDE_HIDDEN(__cwx_start_code_begin = .);
    /* What a mode switch runs, together (written by scripts/start-code-order.py). */
    INCLUDE start-code-hot.ld
    *main.cpp.o(.text .text.*)
    *libcwx_*.a:*(.text .text.*)
    *libsqlite3.a:*(.text .text.*)
    *libstdc++.a:*(.text .text.*)
    *libc.a:*(.text .text.*)
    PROVIDE_HIDDEN(__cwx_start_code_end = .);
  }
}
INSERT BEFORE .text;

/* ICU's data (31 MB, read only by a calendar reading) after the rest of the read-only data, which
   the programs' entry maps in one go: a start reads it here and there (strings, tables of the
   libraries) and would otherwise fault it in a piece at a time. */
SECTIONS
{
  .rodata.icu_data :
  {
    PROVIDE_HIDDEN(__cwx_icu_data_begin = .);
    *libicudata.a:*(.rodata .rodata.*)
    PROVIDE_HIDDEN(__cwx_icu_data_end = .);
  }
  PROVIDE_HIDDEN(__cwx_rodata_begin = ADDR(.rodata));
}
INSERT AFTER .rodata;
