# include/orvo.h is valid C99: a C program compiled with warnings as errors
# against it, linked to the shared library, makes a few real calls.
add_executable(orvo_c_header_check ${CMAKE_CURRENT_SOURCE_DIR}/c_consumer/header_check.c)
set_target_properties(orvo_c_header_check PROPERTIES
  C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF LINKER_LANGUAGE C)
target_compile_options(orvo_c_header_check PRIVATE -Wall -Wextra -Werror)
target_link_libraries(orvo_c_header_check PRIVATE orvo)
add_test(NAME c_header_check COMMAND orvo_c_header_check)
