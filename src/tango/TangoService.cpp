#include "tango/TangoService.h"

#include "tango/EventPusher.h"
#include "tango/PanelBridge.h"
#include "tango/ZelkMotorClass.h"

#include <tango.h>

#include <csignal>
#include <ostream>
#include <pthread.h>
#include <vector>

namespace zelk::tango {
namespace {

// TANGO's start resets the actions of SIGINT and SIGQUIT and blocks the signals in the thread
// that starts it, for a signal thread of its own. The panel's own handling of the termination
// signals stays: the actions and this thread's mask are put back as they were, and TANGO's
// threads, started meanwhile, keep them blocked. SIGPIPE stays ignored, as omniORB sets it:
// its sockets rely on that when a client goes away mid-reply.
class SignalsKept {
  public:
    SignalsKept() {
        pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
        sigaction(SIGINT, nullptr, &interrupt_);
        sigaction(SIGQUIT, nullptr, &quit_);
    }
    SignalsKept(const SignalsKept&) = delete;
    SignalsKept& operator=(const SignalsKept&) = delete;
    ~SignalsKept() {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }

  private:
    sigset_t mask_{};
    struct sigaction interrupt_ {};
    struct sigaction quit_ {};
};

// The device while it is served; destroyed on the panel's thread before the window.
class Service final : public QObject {
  public:
    explicit Service(std::unique_ptr<PanelBridge> bridge) : bridge_(std::move(bridge)) {}
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service() override {
        // First nothing more reaches the panel and every waiting request is answered, then
        // TANGO's server ends (in a database, the device is marked as not exported).
        bridge_->close();
        pusher_.reset();
        if (started_) {
            Tango::Util::instance()->shutdown_ds();
        }
    }

    // TANGO's server is up: it is ended with the service.
    void started() { started_ = true; }

    void startEvents(Tango::DeviceImpl& device) {
        pusher_ = std::make_unique<EventPusher>(device, *bridge_);
    }

  private:
    std::unique_ptr<PanelBridge> bridge_;
    std::unique_ptr<EventPusher> pusher_;
    bool started_ = false;
};

std::string describe(const Tango::DevFailed& failure) {
    return failure.errors.length() > 0 ? std::string(failure.errors[0].desc.in())
                                       : std::string("failed");
}

} // namespace

std::unique_ptr<QObject> serveDevice(remote::CommandCore& core, const DeviceOptions& options,
                                     std::ostream& err) {
    if (!checkOptions(options, err)) {
        return nullptr;
    }
    const Endpoint endpoint = endpointOf(options);
    std::vector<std::string> arguments{options.program, options.instance};
    if (!options.database) {
        arguments.insert(arguments.end(), {"-nodb", "-dlist", options.device});
    }
    arguments.insert(arguments.end(),
                     {"-ORBendPoint", "giop:tcp:" + endpoint.address + ":" + endpoint.port});
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    auto bridge = std::make_unique<PanelBridge>(core, "TANGO " + options.device);
    ZelkMotorClass::serve(options.device, *bridge);
    auto service = std::make_unique<Service>(std::move(bridge));
    try {
        const SignalsKept kept;
        Tango::Util* util = Tango::Util::init(static_cast<int>(arguments.size()), argv.data());
        service->started();
        util->server_init(false);
        const auto& devices = util->get_device_list_by_class(ZelkMotorClass::kName);
        if (devices.empty()) {
            err << options.program << ": the TANGO database lists no device " << options.device
                << " of class " << ZelkMotorClass::kName << " for the server " << options.program
                << "/" << options.instance << "; register it with tango_admin "
                << "--add-server " << options.program << "/" << options.instance << " "
                << ZelkMotorClass::kName << " " << options.device << "\n";
            return nullptr;
        }
        service->startEvents(*devices.front());
    } catch (const Tango::DevFailed& failure) {
        err << options.program << ": TANGO: " << describe(failure) << "\n";
        return nullptr;
    } catch (const CORBA::Exception& failure) {
        err << options.program << ": TANGO: " << failure._name() << "\n";
        return nullptr;
    }
    return service;
}

} // namespace zelk::tango

// TANGO's server asks the program for its classes.
void Tango::DServer::class_factory() {
    add_class(zelk::tango::ZelkMotorClass::instance());
}
