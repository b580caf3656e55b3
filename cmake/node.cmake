# Node.js for the lock page, the interface and the tests that drive a page:
# the machine's node where it is new enough, else the pinned release that
# scripts/nodejs keeps in this build folder (Debian 12's own node is 18, older
# than the interface's tools need). ZINDRA_NODE_MAP holds the folder with that
# node, npm and npx; ZINDRA_MET_NODE runs a command with it first on PATH, and
# NODE is that node.
execute_process(
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/nodejs ${CMAKE_BINARY_DIR}/node
  OUTPUT_VARIABLE ZINDRA_NODE_MAP
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE zindra_node_uitkomst)
if(NOT zindra_node_uitkomst EQUAL 0 OR NOT IS_DIRECTORY "${ZINDRA_NODE_MAP}")
  message(FATAL_ERROR "No Node.js 20.19 or newer for the lock page and the interface (see scripts/nodejs's message above)")
endif()
set(NODE ${ZINDRA_NODE_MAP}/node)
set(ZINDRA_MET_NODE ${CMAKE_COMMAND} -E env --modify PATH=path_list_prepend:${ZINDRA_NODE_MAP} --)
message(STATUS "Node.js: ${NODE}")
