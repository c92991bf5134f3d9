/*
 * Runs one io_context on a detached thread from the first call on; neither is ever destroyed, so
 * operations may be started until the process ends.
 */
#include "host/socket/io_thread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <thread>

#include "host/base/log.h"

namespace skiff::host {

boost::asio::io_context& GetIoContext() {
    static boost::asio::io_context* const context = [] {
        auto* const made = new boost::asio::io_context;
        // The work guard keeps run() from returning while no operation is pending.
        std::thread([made, keepRunning = boost::asio::make_work_guard(*made)] {
            while (!RunGuarded([made] { made->run(); })) {
            }
        }).detach();
        return made;
    }();
    return *context;
}

}  // namespace skiff::host
