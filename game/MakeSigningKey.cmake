# Makes the build's data-signing key pair once (an existing one is kept, so a rebuild changes
# nothing) and writes its public half as a header for the game. The folders of both are made
# here: neither generator makes the folder of a custom command's output.
get_filename_component(key_folder ${KEY} DIRECTORY)
get_filename_component(header_folder ${HEADER} DIRECTORY)
file(MAKE_DIRECTORY ${key_folder} ${header_folder})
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
