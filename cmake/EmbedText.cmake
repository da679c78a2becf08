# vireo_embed_text(<out.cpp> <namespace> <symbol> <input>): makes a C++ source
# that holds the input file's text as `extern const std::string_view <symbol>`.
function(vireo_embed_text out ns symbol input)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DIN=${input} -DOUT=${out} -DNS=${ns} -DSYMBOL=${symbol}
                -P ${PROJECT_SOURCE_DIR}/cmake/EmbedTextScript.cmake
        DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedTextScript.cmake
        COMMENT "Embedding ${input}")
endfunction()
