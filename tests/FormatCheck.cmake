# Fails when a source file is not as .clang-format lays it out: run clang-format -i on it.
#   cmake -DSOURCE_DIR=<repository> -DCLANG_FORMAT=<clang-format> -P FormatCheck.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
     ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/art/*.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Not laid out as .clang-format says:\n${errors}")
endif()
message(STATUS "Every source follows .clang-format")
