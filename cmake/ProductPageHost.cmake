# A host name of letters, digits, dots and hyphens, starting and ending with a letter or digit.
function(talvo_check_product_page_host host)
    if(NOT host MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
        message(FATAL_ERROR "TALVO_PRODUCT_PAGE_HOST \"${host}\" is not a plain host name")
    endif()
endfunction()

# Script mode, for the build's own test: cmake -DHOST=<name> -P ProductPageHost.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    talvo_check_product_page_host("${HOST}")
endif()
