# Runs the sanitizer probe for each kind of report: each must end the
# program with a failure, with its report on standard error.
#   cmake -DPROBE=<sanitizer_probe> -P check_sanitizers.cmake
set(kinds undefined address leak)
set(reports "runtime error: signed integer overflow" "AddressSanitizer: heap-buffer-overflow"
    "LeakSanitizer: detected memory leaks")
foreach(kind report IN ZIP_LISTS kinds reports)
  execute_process(COMMAND ${PROBE} ${kind} RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(result STREQUAL "0" OR out MATCHES "still running")
    message(FATAL_ERROR "${kind}: the program went on after the report (status ${result}):\n${out}\n${err}")
  endif()
  string(FIND "${err}" "${report}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${kind}: no \"${report}\" on standard error:\n${err}")
  endif()
  message(STATUS "${kind}: stopped with status ${result} at the first report")
endforeach()
