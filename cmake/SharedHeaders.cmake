# corvane_shared_headers(<target> <LIBRARY|TEST|BENCH>)
# In batched (unity) builds, the standard and third-party headers that nearly
# every source includes make up most of what each batch compiles. They are
# compiled once into a precompiled header: by the first target of its kind,
# which the later ones of that kind reuse, as they share its compile options
# (a library's, a test program's, or the benchmarks' plain ones). Builds of
# single sources leave them out, so that a missing include still shows there,
# and so does clang (the fuzz flavour), which takes a shared one only from a
# target whose macros match exactly. JSON comes with the declarations that
# its templates are compiled once, in core.
set(CORVANE_SHARED_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set> <sstream>
  <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <vector>
  <fmt/format.h> <sigc++/sigc++.h> ${PROJECT_SOURCE_DIR}/src/core/JsonTemplates.h)

# Some libraries' pkg-config flags bring -pthread (the macro _REENTRANT) to
# the targets that link them; a precompiled header serves only compiles with
# the macros it was made with, so every compile gets it.
if(CORVANE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(CORVANE_SHARE_HEADERS ON)
  add_compile_options(-pthread)
endif()

function(corvane_shared_headers target kind)
  if(NOT CORVANE_SHARE_HEADERS)
    return()
  endif()
  get_property(first GLOBAL PROPERTY CORVANE_SHARED_HEADERS_${kind})
  if(first)
    target_precompile_headers(${target} REUSE_FROM ${first})
    return()
  endif()
  set(headers ${CORVANE_SHARED_HEADERS})
  if(kind STREQUAL "TEST")
    list(APPEND headers <gtest/gtest.h>)
  elseif(kind STREQUAL "BENCH")
    list(APPEND headers <benchmark/benchmark.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY CORVANE_SHARED_HEADERS_${kind} ${target})
endfunction()
