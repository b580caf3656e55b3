target_link_libraries(${doel} PRIVATE zindra_platform_mac)
