// The process's place on the desktop, taken first: GTK on the display, the
// application's name on the session bus, and the session manager. A second
// start learns here that another copy runs and hands its arguments over,
// before the program builds anything else; the first copy hands this on to
// the shell, which runs the loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

typedef struct _GtkApplication GtkApplication;

namespace zindra::schil {

class Sessiebeheer;

class Aanmelding {
public:
    enum class Uitkomst {
        Eerste,       // this process is the program; the shell runs it
        Tweede,       // another copy runs: hand the arguments over
        GeenScherm,  // the display does not answer (logged)
        Mislukt,      // no application could be registered (logged)
    };

    // `enkel_exemplaar`: one running copy per user, a second start handed to the first.
    Aanmelding(std::string app_id, bool enkel_exemplaar);
    ~Aanmelding();
    Aanmelding(const Aanmelding&) = delete;
    Aanmelding& operator=(const Aanmelding&) = delete;

    // Runs once, on the main thread.
    Uitkomst meld_aan();
    // A second start: hands argc/argv to the first copy; its exit code.
    int geef_door(int argc, char** argv);

    // For the shell that runs the first copy.
    GtkApplication* app() const { return app_; }
    Sessiebeheer* sessiebeheer() const { return sessiebeheer_.get(); }
    // Called on the main thread when the session manager says the session ends.
    void bij_sessie_einde(std::function<void()> fn) { bij_einde_ = std::move(fn); }
    // Lets go of the session manager and the buses (the loop has ended).
    void sluit_bussen();

private:
    std::string app_id_;
    bool enkel_exemplaar_;
    GtkApplication* app_ = nullptr;
    struct Bussen;
    std::unique_ptr<Bussen> bussen_;
    std::unique_ptr<Sessiebeheer> sessiebeheer_;
    std::function<void()> bij_einde_;
};

}  // namespace zindra::schil
