/*
 * Builds a client context that verifies its peer, then ties each connection to the host it is
 * meant to reach. Both halves are needed: the context checks the certificate chain, and the
 * per-connection step checks whom the certificate names.
 */
#include "transport/TlsContext.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <stdexcept>

#include <boost/asio/ip/address.hpp>

namespace quill::transport {

std::shared_ptr<boost::asio::ssl::context> MakeTlsClientContext(const std::string& extraCaFile) {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  // Leaves TLS 1.2 and newer.
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                       ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  context->set_default_verify_paths();
  if (!extraCaFile.empty()) {
    boost::system::error_code ec;
    context->load_verify_file(extraCaFile, ec);
    if (ec) {
      throw std::runtime_error("cannot read the CA file \"" + extraCaFile + "\": " + ec.message());
    }
  }
  context->set_verify_mode(ssl::verify_peer);
  return context;
}

bool PrepareTlsConnection(SSL* ssl, const std::string& host) {
  boost::system::error_code ec;
  // Parsing decides the kind of check, since certificates list IP addresses separately from DNS
  // names, and SNI carries names only.
  boost::asio::ip::make_address(host, ec);
  const bool isAddress = !ec;
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (isAddress) {
    return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
  }
  // A wildcard must fill a whole label: "*.example.com" can match, "w*.example.com" cannot.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1 &&
         SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
}

}  // namespace quill::transport
