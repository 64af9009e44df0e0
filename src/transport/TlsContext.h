#pragma once
// TLS for every client connection: the system's trust store plus the extra CA file of the
// settings, peer verification always on, and the host name (or IP address) of the URL
// checked against the certificate.

#include <memory>
#include <string>

#include <boost/asio/ssl/context.hpp>

namespace quill::transport {

// Throws std::runtime_error when the extra CA file cannot be read.
std::shared_ptr<boost::asio::ssl::context> MakeTlsClientContext(const std::string& extraCaFile);

// Sets SNI (for names) and the expected peer identity on one connection. Returns false
// when OpenSSL refuses the name.
bool PrepareTlsConnection(SSL* ssl, const std::string& host);

}  // namespace quill::transport
