# Fails when the DSP library holds an out-of-line function that takes or returns a 32-byte
# vector. Such vectors travel in an AVX register between functions of the wide build but in
# memory between baseline ones, so a wide-build caller of a baseline copy hands over garbage:
# every function that works on them must be inlined into its caller.
execute_process(COMMAND nm -C --defined-only "${LIBRARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]* [TtWw] [^\n]*((float|int) __vector\\(8\\)|(double|long|long long) __vector\\(4\\)|short __vector\\(16\\)|char __vector\\(32\\))[^\n]*"
    outOfLine "${symbols}")
if(outOfLine)
    message(FATAL_ERROR "functions on 32-byte vectors left out of line: ${outOfLine}")
endif()
