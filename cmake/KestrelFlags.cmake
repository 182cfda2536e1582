# One interface target carries the flags every target of the project is built with.
add_library(kestrel_flags INTERFACE)
target_compile_features(kestrel_flags INTERFACE cxx_std_20)
target_compile_options(kestrel_flags INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(kestrel_flags INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_KEYWORDS
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(KESTREL_WERROR)
  target_compile_options(kestrel_flags INTERFACE -Werror)
endif()
if(KESTREL_SANITIZE)
  target_compile_options(kestrel_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(kestrel_flags INTERFACE -fsanitize=address,undefined)
endif()
if(KESTREL_FUZZ)
  # Instrument the whole build so the fuzzers see coverage inside the library, not only their entry.
  # Undefined behaviour stops the run like a crash, or a fuzzer would report it and go on.
  target_compile_options(kestrel_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(kestrel_flags INTERFACE -fsanitize=address,undefined)
endif()
