// Ownership and lookup of components.
#include "Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  while (!FComponents.empty()) {
    TComponent* Last = FComponents.back();
    Last->FOwner = nullptr;
    FComponents.pop_back();
    delete Last;
  }
  if (FOwner) {
    auto& Siblings = FOwner->FComponents;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  for (TComponent* C : FComponents)
    if (C->Name == AName) return C;
  return nullptr;
}

void TComponent::NotifyActiveChanged(bool Active) {
  ActiveChanged(Active);
  for (TComponent* C : FComponents) C->NotifyActiveChanged(Active);
}
