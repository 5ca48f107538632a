# The publisher's public key, the build setting that turns on signed update
# information. GS_PUBLISHER_KEY is a PEM file or the PEM text itself (as
# `openssl ec -pubout` writes it); empty, the program takes update
# information unsigned, as it always has. The key goes into
# generated/app/publisher_key_setting.h.
set(GS_PUBLISHER_KEY "" CACHE STRING
    "Publisher's ECDSA P-256 public key: a PEM file or PEM text; empty for unsigned update information")

set(gs_publisher_key_pem "")
if(NOT GS_PUBLISHER_KEY STREQUAL "")
  if(EXISTS "${GS_PUBLISHER_KEY}" AND NOT IS_DIRECTORY "${GS_PUBLISHER_KEY}")
    file(READ "${GS_PUBLISHER_KEY}" gs_publisher_key_pem)
    # A changed key file configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${GS_PUBLISHER_KEY}")
  else()
    set(gs_publisher_key_pem "${GS_PUBLISHER_KEY}")
  endif()
  if(NOT gs_publisher_key_pem MATCHES "-----BEGIN PUBLIC KEY-----[A-Za-z0-9+/=\r\n\t ]+-----END PUBLIC KEY-----")
    message(FATAL_ERROR "GS_PUBLISHER_KEY is neither a public key PEM file nor PEM text "
                        "(make one with: openssl ec -in key.pem -pubout -out public.pem)")
  endif()
  if(gs_publisher_key_pem MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "GS_PUBLISHER_KEY holds a private key; give the public key only")
  endif()
  # Only the PEM block, one C string; Base64 needs no escaping.
  string(REGEX MATCH "-----BEGIN PUBLIC KEY-----[A-Za-z0-9+/=\r\n\t ]+-----END PUBLIC KEY-----"
         gs_publisher_key_pem "${gs_publisher_key_pem}")
  string(REGEX REPLACE "[\r\n]+" "\\\\n" gs_publisher_key_pem "${gs_publisher_key_pem}")
  message(STATUS "Signed update information: publisher key from GS_PUBLISHER_KEY")
endif()
configure_file(${CMAKE_SOURCE_DIR}/app/publisher_key_setting.h.in
               ${CMAKE_BINARY_DIR}/generated/app/publisher_key_setting.h @ONLY)
