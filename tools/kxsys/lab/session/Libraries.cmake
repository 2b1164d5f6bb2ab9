# OpenSSL itself, to tell why a broker's certificate did not verify (TlsDiagnosis.cpp); the cross
# build's client library carries it.
if(NOT WIN32)
  find_package(OpenSSL REQUIRED)
  target_link_libraries(kxsys_lab PRIVATE OpenSSL::SSL OpenSSL::Crypto)
endif()
