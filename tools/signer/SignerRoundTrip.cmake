# Run by CTest: keygen, header, sign, verify, then verify an edited copy (must fail).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(key ${WORK}/test.key)

function(run expect_ok)
  execute_process(COMMAND ${SIGNER} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "tesselon-sign ${ARGN} failed (${rc}): ${out}${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "tesselon-sign ${ARGN} should have failed: ${out}${err}")
  endif()
endfunction()

file(WRITE ${WORK}/partner.xml "<Properties>\n  <String id=\"ProdName\">Tesselon</String>\n</Properties>\n")
run(TRUE keygen ${key})
run(FALSE keygen ${key})                      # never overwrites a key
run(TRUE header ${key} ${WORK}/BuildKey.h)
file(READ ${WORK}/BuildKey.h header)
if(NOT header MATCHES "kBuildSignatureKey")
  message(FATAL_ERROR "header lacks the key: ${header}")
endif()
run(TRUE sign ${key} ${WORK}/partner.xml)
run(TRUE verify ${key} ${WORK}/partner.xml)

file(WRITE ${WORK}/partner.xml "<Properties>\n\t<String id=\"ProdName\">Tesselon</String>\n</Properties>")
run(TRUE verify ${key} ${WORK}/partner.xml)   # white space does not count
file(WRITE ${WORK}/partner.xml "<Properties>\n  <String id=\"ProdName\">Tesseloн</String>\n</Properties>\n")
run(FALSE verify ${key} ${WORK}/partner.xml)
run(FALSE sign ${WORK}/missing.key ${WORK}/partner.xml)
run(FALSE bogus)
