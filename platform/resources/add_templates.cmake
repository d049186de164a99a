# Writes the catalogue source OUTPUT: INPUT with one entry per template file
# of TEMPLATE_DIR added. A template file is named "<message id>_<what>.<ext>";
# its text is stored base64-encoded, as template lookups expect.
file(READ ${INPUT} catalogue)
string(REGEX REPLACE "}[ \t\r\n]*$" "" catalogue "${catalogue}")
file(GLOB templates ${TEMPLATE_DIR}/[0-9]*_*)
list(SORT templates)
set(entries "\n    // Code generator templates (base64), from ${TEMPLATE_DIR}\n")
foreach(template ${templates})
  get_filename_component(name ${template} NAME)
  string(REGEX MATCH "^[0-9]+" id ${name})
  execute_process(COMMAND base64 -w0 ${template} OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not encode ${template}")
  endif()
  string(APPEND entries "    ${id} { \"${encoded}\" }\n")
endforeach()
file(WRITE ${OUTPUT} "${catalogue}${entries}}\n")
