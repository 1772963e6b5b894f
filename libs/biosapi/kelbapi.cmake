# kelbapi.so.1.4.0: the facade and exported functions on top of the call layer,
# with the frame and the support library linked in whole.
include(${PROJECT_SOURCE_DIR}/cmake/KebSharedLibrary.cmake)
if(KEB_FUZZ)
  return()
endif()
add_library(kelbapi SHARED kelbapi.cpp kelbapi_object.cpp)
target_include_directories(kelbapi PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/libs/support)
target_link_libraries(kelbapi PRIVATE keb_biosapi_calls keb_driver)
keb_shared_library(kelbapi SONAME kelbapi.so.1.4.0 VERSION ${KEB_KELBAPI_VERSION}
  DESCRIPTION "BIOS services for server-management programs"
  EXPORTS ${CMAKE_CURRENT_SOURCE_DIR}/kelbapi.exports
  HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/kelbapi.h ${CMAKE_CURRENT_SOURCE_DIR}/kelbapi_types.h
          ${PROJECT_SOURCE_DIR}/libs/support/KebTypes.h
  WHOLE keb_frame keb_support)
