# nlohmann/json and CLI11 for a cross build: header-only, so this machine's
# Debian headers serve any target.  Only their two folders are linked into
# the build tree: /usr/include whole would put this machine's C library in
# front of the target's.
set(ORN_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${ORN_HEADER_ONLY_DIR})
foreach(folder nlohmann CLI)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install nlohmann-json3-dev and libcli11-dev")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${ORN_HEADER_ONLY_DIR}/${folder} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${ORN_HEADER_ONLY_DIR})
