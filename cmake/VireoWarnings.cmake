# Warning flags every target of the project builds with.
add_library(vireo_warnings INTERFACE)
target_compile_options(vireo_warnings INTERFACE -Wall -Wextra)
