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

/// What a host (native windows, or the headless host) provides: a host
/// for each form shown, and the event loop.
///
/// A program makes one platform before its first form is shown and keeps
/// it until Run returns. Its constructor installs it
/// (Application().SetPlatform(this), keeping the one it replaces); a host
/// whose loop waits also sets AnimationTimer().OnActivity to wake it when
/// an animation starts. Its destructor frees the application's forms
/// (Application().DestroyForms()), lets go of the windows of forms that
/// outlive it, and puts the previous platform back. Everything but
/// WakeUp is called on the user-interface thread.
class IPlatform {
 public:
  virtual ~IPlatform() = default;
  /// Called by TForm::Show the first time a form without a host is shown
  /// (TForm::SetHost gives one beforehand instead). Returns the form's
  /// host, which the form owns from then on. The SDL2 and Win32 hosts make
  /// the form's native window here, hidden, with the form's caption and
  /// client size; where the system refuses one they throw, and the
  /// exception leaves Show with the form not shown.
  virtual std::unique_ptr<IFormHost> CreateFormHost(TForm& AForm) = 0;
  /// Called by TApplication::Run once the main form is shown (and only
  /// where there is one); returns when Application().Terminated(). Each
  /// turn of the loop
  ///   1. paints every shown form that needs it (TForm::NeedsPaint,
  ///      TForm::TakeDirtyRect, then the painter at IFormHost::Scale());
  ///   2. runs the work other threads queued (Application().ProcessQueued())
  ///      and, when there was some, starts the turn again;
  ///   3. waits without polling: for ever while no animation runs
  ///      (AnimationTimer().HasRunning()), else until the next frame is
  ///      due or an event comes;
  ///   4. hands the events to the forms with the timer's clock set to when
  ///      they came (AnimationTimer().SetNow): pointer and keys through
  ///      TForm's input members, window focus through TForm::Activate and
  ///      Deactivate, the window's close button through TForm::Close, and
  ///      the system asking the program to end through
  ///      Application().Terminate();
  ///   5. advances the animations once per frame (AnimationTimer().Tick)
  ///      while any runs.
  /// An exception out of a form or a handler goes to
  /// Application().HandleException, and the loop goes on.
  virtual void RunLoop() = 0;
  /// Wakes a loop that waits (step 3 of RunLoop), so that it looks at the
  /// application, its queue and the timer again: called by
  /// TApplication::Terminate and Queue, and by the timer's OnActivity
  /// when an animation starts. Callable from any thread and while no loop
  /// runs; on the loop's own thread it may do nothing, since the loop
  /// looks again before it waits. Once the platform has begun to take
  /// itself out (TApplication::RemovePlatform) it is never called again.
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
