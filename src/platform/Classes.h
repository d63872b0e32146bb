// The base of every platform object: ownership of components, names, loading and the platform's errors.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using TBytes = std::span<const std::uint8_t>;

class TObject {
public:
  virtual ~TObject() = default;
};

// An error raised by the platform. The application shows it in its error box and goes on.
class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TComponent : public TObject {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string Name;
  TComponent* Owner() const { return FOwner; }
  TComponent* FindComponent(std::string_view AName) const;
  const std::vector<TComponent*>& Components() const { return FComponents; }

  // Called once all components of a form definition hold their stored settings and links.
  virtual void Loaded() {}
  // The application became active (one of its windows has the focus) or inactive.
  virtual void ActiveChanged(bool /*Active*/) {}
  // Calls ActiveChanged on this component and everything it owns.
  void NotifyActiveChanged(bool Active);

private:
  TComponent* FOwner;
  // Owned components in creation order; destroyed in reverse order.
  std::vector<TComponent*> FComponents;
};
