# Makes the build's data-signing key pair once (an existing one is kept, so a rebuild changes
# nothing) and writes its public half as a header for the game.
if(NOT EXISTS ${KEY})
  execute_process(COMMAND ${SIGNER} keygen ${KEY} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tesselon-sign keygen ${KEY} failed")
  endif()
endif()
execute_process(COMMAND ${SIGNER} header ${KEY} ${HEADER} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tesselon-sign header ${KEY} ${HEADER} failed")
endif()
