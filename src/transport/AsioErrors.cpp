/*
 * Turns Boost error codes into an errno or a text, looking at the category first because a value
 * means nothing without it.
 */
#include "transport/AsioErrors.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/ssl/error.hpp>

namespace quill::transport {

int SocketErrno(const boost::system::error_code& ec) {
  return ec.category() == boost::system::system_category() ? ec.value() : 0;
}

std::string DescribeError(const boost::system::error_code& ec) {
  // The value packs library and reason, so only the reason is compared.
  if (ec.category() == boost::asio::error::get_ssl_category() &&
      ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED) {
    return "certificate verify failed";
  }
  return ec.message();
}

}  // namespace quill::transport
