// The application object, the screen and the platform a host plugs in.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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
  // queued work). Callable from any thread.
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
  void SetPlatform(IPlatform* APlatform) { FPlatform = APlatform; }

  // Work for the user-interface thread from any thread (an accessibility
  // bridge's requests): it runs from the loop, in the order queued, after
  // what the loop is doing now. Wakes the platform's loop.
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

 private:
  std::vector<TWeakRef<TForm>> FForms;
  TWeakRef<TForm> FMainForm;
  std::atomic<IPlatform*> FPlatform{nullptr};
  std::mutex FQueueLock;
  std::vector<std::function<void()>> FQueued;  // guarded by FQueueLock
  bool FTerminated = false;
};

TApplication& Application();
TScreen& Screen();

}  // namespace ui
