# libFuzzer targets, one per parser the programs feed with files or text from outside.
# Included at the end of the top-level CMakeLists.txt by its DORVALEN_FUZZ block; run.sh runs them.
function(dorvalen_fuzzer name)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

dorvalen_fuzzer(dos_path_fuzz screen)
dorvalen_fuzzer(key_script_fuzz screen)
dorvalen_fuzzer(driver_file_fuzz screen)
dorvalen_fuzzer(stroke_font_fuzz screen)
dorvalen_fuzzer(record_file_fuzz game_core screen_testing)
add_custom_target(fuzzers DEPENDS dos_path_fuzz key_script_fuzz driver_file_fuzz
                                  stroke_font_fuzz record_file_fuzz)
