// The application object, the screen and the platform a host plugs in.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/core/Form.h"

namespace ui {

/// What a host (native windows, or the headless host) provides.
class IPlatform {
 public:
  virtual ~IPlatform() = default;
  virtual std::unique_ptr<IFormHost> CreateFormHost(TForm& AForm) = 0;
  // Runs the event loop until the application terminates.
  virtual void RunLoop() = 0;
  // Wakes a loop that is waiting for events (Terminate, new animations,
  // queued work). Callable from any thread, until the platform has taken
  // itself out (TApplication::RemovePlatform).
  virtual void WakeUp() = 0;
};

/// The desktop as the layer sees it: the forms that exist and the active one.
class TScreen {
 public:
  // The form that has the keyboard focus of the desktop, or nullptr.
  TForm* ActiveForm() const { return FActive.Get(); }
  const std::vector<TForm*>& Forms() const { return FForms; }
  int FormCount() const { return static_cast<int>(FForms.size()); }

 private:
  friend class TForm;
  void AddForm(TForm* AForm);
  void RemoveForm(TForm* AForm);
  void SetActive(TForm* AForm) { FActive.Reset(AForm); }

  std::vector<TForm*> FForms;
  TWeakRef<TForm> FActive;
};

/// The application object (Application()): the forms it owns, the main form,
/// the platform's event loop, and where escaping exceptions go.
///
/// Threads: the layer runs on one thread, the user-interface thread: the
/// one that made the application object, or last called Initialize() or
/// Run(). Only Queue() may be called from any thread. The entry points a
/// caller on another thread would reach (making, showing, hiding and
/// closing forms, Terminate, reading a form, making an element with an
/// owner, placing an element in a tree, starting an animation, the
/// dialogs' TovikMessageDlg, Show and ShutdownDialogs) check the thread
/// they run on, in every build, by comparing its id: called from another
/// thread, such a call does nothing but report "<call>: called from a
/// thread other than the user-interface thread" through HandleException,
/// on the calling thread. Property setters, painting and input are not
/// checked: they are reached from those entry points or from the loop.
class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize();
  // Makes a form owned by the application; the first one made becomes the
  // main form.
  template <class T>
  void CreateForm(T*& AReference) {
    if (!CheckUserInterfaceThread("CreateForm")) return;
    AReference = new T(nullptr);
    AdoptForm(AReference);
  }
  void AdoptForm(TForm* AForm);
  // Shows the main form and runs the platform's loop until the main form
  // closes or Terminate is called; then frees the application's forms.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  TForm* MainForm() const { return FMainForm.Get(); }
  // Frees every form the application owns.
  void DestroyForms();

  IPlatform* Platform() const { return FPlatform; }
  // Hosts install themselves; a host that goes takes itself out with
  // RemovePlatform, first thing in its destructor.
  void SetPlatform(IPlatform* APlatform);
  // If APlatform is the platform, APrevious takes its place. On return no
  // wake-up from another thread reaches APlatform any more: one under way
  // has finished, and later ones go to APrevious (or nowhere).
  void RemovePlatform(IPlatform* APlatform, IPlatform* APrevious);

  // Work for the user-interface thread from any thread (an accessibility
  // bridge's requests): it runs from the loop, in the order queued, after
  // what the loop is doing now. Wakes the platform's loop. Work queued while
  // no platform is installed (one has gone, the next is not made yet) waits
  // for the next loop that runs queued work, or goes with the application.
  void Queue(std::function<void()> AAction);
  // Runs the work queued so far; hosts call it from their loop before they
  // wait. Work queued meanwhile waits for the next call. Returns whether
  // anything ran.
  bool ProcessQueued();

  // An exception escaping an event handler, an animation notification or a
  // callable lands here: OnException if set, otherwise its message goes to
  // standard error. The loop goes on either way.
  void HandleException(std::exception_ptr AError);
  std::function<void(const std::string& Message)> OnException;

  // Whether the calling thread is the user-interface thread.
  bool OnUserInterfaceThread() const {
    return std::this_thread::get_id() == FUserInterfaceThread.load(std::memory_order_relaxed);
  }
  // For the entry points that only the user-interface thread may call:
  // true there; on any other thread it reports ACall (see the class's
  // description) and returns false, and the caller returns at once.
  bool CheckUserInterfaceThread(const char* ACall);

 private:
  void WakePlatform();

  std::vector<TWeakRef<TForm>> FForms;
  TWeakRef<TForm> FMainForm;
  std::atomic<IPlatform*> FPlatform{nullptr};
  // Held while a wake-up reaches the platform and while a platform is
  // taken out, so that none reaches one being destroyed.
  std::mutex FPlatformLock;
  std::mutex FQueueLock;
  std::vector<std::function<void()>> FQueued;  // guarded by FQueueLock
  std::atomic<std::thread::id> FUserInterfaceThread;
  bool FTerminated = false;
};

TApplication& Application();
TScreen& Screen();

}  // namespace ui
