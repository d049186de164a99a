# Writes the administration service's WSDL and XML schemas into OUTPUT from
# SCHEMA (AdminSchema.h), the one description of the interface: soapcpp2
# reads a copy of the header with the service's namespaces in front (taken
# from NAMESPACE_HEADER, AdminNamespace.h) and writes KeloAdmin.wsdl,
# kelo.xsd and wsse.xsd; WORK holds what else it writes.
#
# The WSDL has a SOAP 1.2 binding and port beside the SOAP 1.1 ones: the
# director answers SOAP 1.2 requests in SOAP 1.2 only when it runs with
# LUM_ADMIN_SOAP12_ANSWERS=on (its documentation says so).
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

# The SOAP 1.2 binding, a copy of the SOAP 1.1 one, and its port.
function(add_soap12_binding text out)
  string(FIND "${text}" "<binding name=\"KeloAdmin\"" start)
  string(FIND "${text}" "</binding>" end)
  if(start EQUAL -1 OR end EQUAL -1)
    message(FATAL_ERROR "The administration WSDL has no binding KeloAdmin")
  endif()
  math(EXPR length "${end} + 10 - ${start}")
  string(SUBSTRING "${text}" ${start} ${length} binding)
  string(REPLACE "<binding name=\"KeloAdmin\"" "<binding name=\"KeloAdmin12\"" binding "${binding}")
  string(REPLACE "<SOAP:" "<SOAP12:" binding "${binding}")
  string(REPLACE "<SOAP12:binding style=\"document\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>"
         "<documentation>SOAP 1.2. The director answers a SOAP 1.2 request in SOAP 1.2 only when it runs with LUM_ADMIN_SOAP12_ANSWERS=on; otherwise every answer is SOAP 1.1, so use the binding KeloAdmin.</documentation>\n  <SOAP12:binding style=\"document\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>"
         binding "${binding}")
  math(EXPR after "${end} + 10")
  string(SUBSTRING "${text}" 0 ${after} head)
  string(SUBSTRING "${text}" ${after} -1 tail)
  string(REGEX MATCH "<SOAP:address location=\"[^\"]*\"/>" address "${tail}")
  string(REPLACE "<SOAP:address" "<SOAP12:address" address12 "${address}")
  string(REPLACE "</service>" "  <port name=\"KeloAdmin12\" binding=\"tns:KeloAdmin12\">\n    ${address12}\n  </port>\n</service>"
         tail "${tail}")
  set(text "${head}\n\n${binding}${tail}")
  string(REPLACE "xmlns:SOAP=\"http://schemas.xmlsoap.org/wsdl/soap/\""
         "xmlns:SOAP=\"http://schemas.xmlsoap.org/wsdl/soap/\"\n  xmlns:SOAP12=\"http://schemas.xmlsoap.org/wsdl/soap12/\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(file KeloAdmin.wsdl kelo.xsd wsse.xsd)
  file(READ ${WORK}/${file} text)
  if(NOT file STREQUAL wsse.xsd)
    any_order("${text}" SessionAttribute text)
    any_order("${text}" TaskAttribute text)
  endif()
  if(file STREQUAL KeloAdmin.wsdl)
    add_soap12_binding("${text}" text)
  endif()
  # The generator's own words about itself become the service's.
  string(REGEX REPLACE "<documentation>[^<]*generated service definition</documentation>"
         "<documentation>The director's administration service, version 3</documentation>" text "${text}")
  file(WRITE ${OUTPUT}/${file} "${text}")
endforeach()
