/*
 * Provides the application, the screen and the platform services as function-local singletons, and
 * the application's form ownership, platform hand-off, cross-thread work queue and exception
 * reporting. Forms are held by weak references, and DestroyForms frees them newest first. Queue
 * and ProcessQueued share FQueued under FQueueLock. Queue then wakes the platform under
 * FPlatformLock, which SetPlatform and RemovePlatform also take, so a wake-up and a platform
 * change never overlap. Run needs both a main form and an installed platform for a loop to run;
 * either way it ends by freeing the forms.
 */
#include "ui/core/Application.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "ui/core/Animation.h"
#include "ui/core/PlatformServices.h"
#include "ui/core/Style.h"

namespace ui {

TApplication& Application() {
  static TApplication application;
  return application;
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

TPlatformServices& TPlatformServices::Current() {
  static TPlatformServices services;
  return services;
}

void HandleApplicationException(std::exception_ptr AError) {
  Application().HandleException(std::move(AError));
}

void TScreen::AddForm(TForm* AForm) { FForms.push_back(AForm); }

void TScreen::RemoveForm(TForm* AForm) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), AForm), FForms.end());
}

TApplication::TApplication() : FUserInterfaceThread(std::this_thread::get_id()) {
  // Made first so they are destroyed last: forms freed at exit still reach
  // the screen, the animation timer, the services and the style.
  Screen();
  AnimationTimer();
  TPlatformServices::Current();
  Style();
}

TApplication::~TApplication() { DestroyForms(); }

void TApplication::Initialize() {
  FUserInterfaceThread = std::this_thread::get_id();
  FTerminated = false;
}

void TApplication::AdoptForm(TForm* AForm) {
  if (!CheckUserInterfaceThread("CreateForm")) return;
  FForms.emplace_back(AForm);
  // The first form adopted becomes the main form; later ones only join FForms.
  if (!FMainForm) FMainForm.Reset(AForm);
}

void TApplication::Run() {
  FUserInterfaceThread = std::this_thread::get_id();
  FTerminated = false;
  if (TForm* main = MainForm()) main->Show();
  // With no platform or no main form no loop runs, and Run goes straight on to free the forms.
  if (IPlatform* platform = FPlatform.load(); platform && MainForm()) platform->RunLoop();
  DestroyForms();
}

void TApplication::Terminate() {
  if (!CheckUserInterfaceThread("Terminate")) return;
  FTerminated = true;
  WakePlatform();
}

void TApplication::SetPlatform(IPlatform* APlatform) {
  std::lock_guard<std::mutex> lock(FPlatformLock);
  FPlatform = APlatform;
}

void TApplication::RemovePlatform(IPlatform* APlatform, IPlatform* APrevious) {
  std::lock_guard<std::mutex> lock(FPlatformLock);
  // Only the platform currently installed is replaced, so a platform that was already superseded
  // leaves the newer one in place when it removes itself.
  if (FPlatform.load() == APlatform) FPlatform = APrevious;
}

void TApplication::WakePlatform() {
  std::lock_guard<std::mutex> lock(FPlatformLock);
  if (IPlatform* platform = FPlatform.load()) platform->WakeUp();
}

void TApplication::Queue(std::function<void()> AAction) {
  {
    std::lock_guard<std::mutex> lock(FQueueLock);
    FQueued.push_back(std::move(AAction));
  }
  WakePlatform();
}

bool TApplication::CheckUserInterfaceThread(const char* ACall) {
  if (OnUserInterfaceThread()) return true;
  HandleException(std::make_exception_ptr(std::logic_error(
      std::string(ACall) + ": called from a thread other than the user-interface thread")));
  return false;
}

bool TApplication::ProcessQueued() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(FQueueLock);
    // Swapping out the whole list lets other threads keep queuing while the batch runs; what they
    // queue now waits for the next call.
    batch.swap(FQueued);
  }
  for (auto& action : batch) SafeInvoke(action);
  return !batch.empty();
}

void TApplication::DestroyForms() {
  // Newest first; a form's destruction may free others, hence weak refs.
  while (!FForms.empty()) {
    TForm* f = FForms.back().Get();
    FForms.pop_back();
    // The slot is popped before the delete, so a form freed by this destruction is never reached
    // again through this entry.
    delete f;
  }
  FMainForm.Reset();
}

void TApplication::HandleException(std::exception_ptr AError) {
  // A null pointer, or an exception not derived from std::exception, keeps this default message.
  std::string message = "unknown exception";
  try {
    if (AError) std::rethrow_exception(AError);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  if (OnException) {
    OnException(message);
    return;
  }
  std::fprintf(stderr, "Exception: %s\n", message.c_str());
}

}  // namespace ui
