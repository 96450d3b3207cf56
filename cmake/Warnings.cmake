# Warnings and sanitizers for the project's own targets.
#   tallowick_target(<target>) applies them; third-party code is untouched.
add_library(tallowick_options INTERFACE)
target_compile_options(tallowick_options INTERFACE -Wall -Wextra -Werror)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O3 warns falsely that std::string's own copies overlap where
  # it inlines a one-character literal joined to or assigned to a string,
  # such as "/" + std::string(path) (GCC bug 105329). The warning stays
  # visible but does not fail the build.
  target_compile_options(tallowick_options INTERFACE -Wno-error=restrict)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14 understands the coroutines of libstdc++ 12 but Asio does not
  # detect them on its own.
  target_compile_definitions(tallowick_options INTERFACE ASIO_HAS_CO_AWAIT=1 ASIO_HAS_STD_COROUTINE=1)
endif()

if(TALLOWICK_SANITIZE)
  set(_san -fsanitize=${TALLOWICK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # coroutine frames trip the function-type check of clang 14
    list(APPEND _san -fno-sanitize=function)
  endif()
  if("app" IN_LIST TALLOWICK_PARTS)
    # The programs load JavaScriptCore, which is built without RTTI and
    # releases its own shared_ptr control blocks through the program's
    # instances of the standard library's code: the vptr check finds no type
    # behind them and stops the program, which has done nothing wrong.
    list(APPEND _san -fno-sanitize=vptr)
  endif()
  add_compile_options(${_san})
  add_link_options(${_san})
endif()

function(tallowick_target target)
  target_link_libraries(${target} PRIVATE tallowick_options)
endfunction()
