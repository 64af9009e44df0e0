#pragma once
// How Asio's error codes read in the transport's errors.

#include <string>

#include <boost/system/error_code.hpp>

namespace quill::transport {

// The POSIX errno of a failed socket operation; 0 for failures that have none (name
// look-up, TLS, protocol, time-outs).
int SocketErrno(const boost::system::error_code& ec);

// The error's text, with OpenSSL's certificate failure named plainly.
std::string DescribeError(const boost::system::error_code& ec);

}  // namespace quill::transport
