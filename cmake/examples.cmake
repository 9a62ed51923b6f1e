# The example programs: make_sample wrote the committed sample
# examples/utm33n_sample.tif and is built but never run by the build;
# read_crs is the README's example of using the library from C.
add_executable(make_sample ${CMAKE_CURRENT_SOURCE_DIR}/examples/make_sample.c)
target_link_libraries(make_sample PRIVATE orvo)
add_executable(read_crs ${CMAKE_CURRENT_SOURCE_DIR}/examples/read_crs.c)
target_link_libraries(read_crs PRIVATE orvo)
