# Executable size in optimised builds: every function and datum gets a
# section of its own, so the linker drops those nothing reaches
# (--gc-sections); on Linux gold also folds functions whose code is
# identical (--icf=safe folds only functions whose address is never
# compared). Neither changes the code that runs. Measured with
# bench/size/size_parts.py (stripped): Linux 1,375,072 -> 1,334,112 bytes
# with --gc-sections, 1,285,208 with gold's folding too; Windows
# 2,813,440 -> 2,751,488 with --gc-sections. Debug builds keep the default
# link.
# https://sourceware.org/binutils/docs/ld/Options.html (--gc-sections)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(optimised "$<NOT:$<CONFIG:Debug>>")
    add_compile_options("$<${optimised}:-ffunction-sections>" "$<${optimised}:-fdata-sections>")
    add_link_options("$<${optimised}:LINKER:--gc-sections>")
    if(NOT WIN32)
        find_program(VIREO_LD_GOLD ld.gold)
    endif()
    if(VIREO_LD_GOLD)
        add_link_options("$<${optimised}:-fuse-ld=gold>" "$<${optimised}:LINKER:--icf=safe>")
        # gold puts GNU-unique objects (function-local statics and inline
        # variables of templates) into the dynamic table; plain weak ones
        # stay inside the executable, which no module loads symbols from.
        add_compile_options("$<${optimised}:-fno-gnu-unique>")
    endif()
endif()
