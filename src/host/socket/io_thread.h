#pragma once

// For the sources of this folder only.

#include <boost/asio/io_context.hpp>

namespace skiff::host {

/// Where every socket's completions run: one thread, started by the first call and kept to the end of the process.
boost::asio::io_context& GetIoContext();

}  // namespace skiff::host
