# Writes the administration service's WSDL and XML schemas into OUTPUT from
# SCHEMA (AdminSchema.h), the one description of the interface: soapcpp2
# reads a copy of the header with the service's namespaces in front (taken
# from NAMESPACE_HEADER, AdminNamespace.h) and writes KeloAdmin.wsdl,
# kelo.xsd and wsse.xsd; WORK holds what else it writes.
#
# The session and task records take their children in any order (xsd:all):
# the wire carries a live session's or task's items in the record's order and
# a finished one's in the history files' column order, and readers match
# children by name.
file(READ ${NAMESPACE_HEADER} namespace_header)
if(NOT namespace_header MATCHES "NAMESPACE_BASE\\[\\] = \"([^\"]+)\"")
  message(FATAL_ERROR "${NAMESPACE_HEADER} names no NAMESPACE_BASE")
endif()
set(base ${CMAKE_MATCH_1})

file(READ ${SCHEMA} schema)
set(service "//gsoap kelo service name: KeloAdmin
//gsoap kelo service namespace: ${base}/v3
//gsoap kelo schema namespace: ${base}/v3
//gsoap kelo service location: http://localhost:${PORT}
//gsoap wsse schema namespace: ${base}/v3/wsse.xsd
")
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/KeloAdmin.h "${service}${schema}")
execute_process(COMMAND ${SOAPCPP2} -L -x -S -d ${WORK} ${WORK}/KeloAdmin.h
                RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "soapcpp2 failed on the administration schema: ${errors}")
endif()

# The complexType of the name, its sequence an xsd:all.
function(any_order text name out)
  string(FIND "${text}" "<complexType name=\"${name}\">" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "The administration schema has no type ${name}")
  endif()
  string(SUBSTRING "${text}" 0 ${start} before)
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "</complexType>" end)
  string(SUBSTRING "${rest}" 0 ${end} type)
  string(SUBSTRING "${rest}" ${end} -1 after)
  string(REPLACE "<sequence>" "<all>" type "${type}")
  string(REPLACE "</sequence>" "</all>" type "${type}")
  set(${out} "${before}${type}${after}" PARENT_SCOPE)
endfunction()

foreach(file KeloAdmin.wsdl kelo.xsd wsse.xsd)
  file(READ ${WORK}/${file} text)
  if(NOT file STREQUAL wsse.xsd)
    any_order("${text}" SessionAttribute text)
    any_order("${text}" TaskAttribute text)
  endif()
  # The generator's own words about itself become the service's.
  string(REGEX REPLACE "<documentation>[^<]*generated service definition</documentation>"
         "<documentation>The director's administration service, version 3</documentation>" text "${text}")
  file(WRITE ${OUTPUT}/${file} "${text}")
endforeach()
