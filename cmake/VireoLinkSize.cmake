# Executable size in optimised Linux builds: every function and datum gets a
# section of its own, so the linker drops those nothing reaches
# (--gc-sections), and gold folds functions whose code is identical
# (--icf=safe folds only functions whose address is never compared). Neither
# changes the code that runs. Measured with bench/size/size_parts.py: the
# stripped executable 1,375,072 -> 1,289,304 bytes (gc-sections alone
# 1,334,112). Debug builds keep the default link.
# https://sourceware.org/binutils/docs/ld/Options.html (--gc-sections)
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(optimised "$<NOT:$<CONFIG:Debug>>")
    add_compile_options("$<${optimised}:-ffunction-sections>" "$<${optimised}:-fdata-sections>")
    add_link_options("$<${optimised}:LINKER:--gc-sections>")
    find_program(VIREO_LD_GOLD ld.gold)
    if(VIREO_LD_GOLD)
        add_link_options("$<${optimised}:-fuse-ld=gold>" "$<${optimised}:LINKER:--icf=safe>")
        # gold puts GNU-unique objects (function-local statics and inline
        # variables of templates) into the dynamic table; plain weak ones
        # stay inside the executable, which no module loads symbols from.
        add_compile_options("$<${optimised}:-fno-gnu-unique>")
    endif()
endif()
