# Debian's hardening, for everything built here: the tests and benchmarks
# run the code as it ships (and share its precompiled headers, which need the
# same flags). A stack
# protector in every function with a local array or an address taken,
# glibc's checked string and memory functions, the relocations read-only once
# the program has started with every symbol bound then, and a program that
# loads at a random address.
# Named, so that code compiled outside a target (the test programs' shared
# header code) gets it too.
set(CORVANE_STACK_PROTECTOR -fstack-protector-strong)
add_compile_options(${CORVANE_STACK_PROTECTOR})
# The checked functions need optimisation; an unoptimised build would warn
# for every file instead. The compiler may define the level itself.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>" "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
# -fPIE rather than CMake's position-independent code, which compiles static
# libraries with -fPIC: every call to a function of their own would then go
# through the symbol table and could not be inlined. Shared libraries keep
# CMake's -fPIC.
add_compile_options("$<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>>:-fPIE>")
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>" -Wl,-z,relro -Wl,-z,now)
# No folder of the building machine in the program or its symbols: the
# sources' and the build's folders are named "." (the build's comes last, as
# it may lie inside the sources').
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
