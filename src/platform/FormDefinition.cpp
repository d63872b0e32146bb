// Reads a form's definition: components in order, their settings, links and event bindings, then their loading.
#include "FormDefinition.h"

namespace {

// Looks Method up by name in the form and takes it only if the variant that comes back holds a
// TEvent. An empty name gives an empty event, while a method of another event type throws, naming
// the property and the method.
template <class TEvent> TEvent Bind(TForm& Form, const std::string& Property, const std::string& Method) {
  if (Method.empty()) return {};
  TMethod Found = Form.MethodAddress(Method);
  if (auto* Event = std::get_if<TEvent>(&Found)) return *Event;
  throw Exception("Error reading " + Form.Name + "." + Property + ": Invalid property value (" + Method + ")");
}

}  // namespace

void ReadForm(TForm& Form, const TFormDefinition& D) {
  Form.Name = D.Name;
  Form.Left = D.Left;
  Form.Top = D.Top;
  // Before the client size: SetClientWidth and SetClientHeight add the frame of the style set at
  // that moment, so a client width of 320 under bsSingle is stored as 326.
  Form.SetBorderStyle(D.BorderStyle);
  Form.BorderIcons = D.BorderIcons;
  Form.SetCaption(D.Caption);
  Form.SetClientWidth(D.ClientWidth);
  Form.SetClientHeight(D.ClientHeight);
  Form.Color = D.Color;
  Form.Font = D.Font;
  Form.OldCreateOrder = D.OldCreateOrder;
  Form.Position = D.Position;
  Form.Scaled = D.Scaled;
  // Sets the flag alone; Create shows the window after OnCreate has run.
  Form.Visible = D.Visible;
  Form.PixelsPerInch = D.PixelsPerInch;
  Form.TextHeight = D.TextHeight;

  std::vector<TComponent*> Created;
  for (const TComponentDefinition& Definition : D.Components) {
    TComponent* Component = std::visit(
        [&Form](const auto& C) -> TComponent* {
          using T = std::decay_t<decltype(C)>;
          if constexpr (std::is_same_v<T, TDXDrawDefinition>) {
            // The form owns each component and deletes it in its destructor, so one already made
            // is not lost when a later Bind throws.
            auto* X = new TDXDraw(&Form);
            X->ReadDefinition(C);
            X->OnInitialize = Bind<TNotifyEvent>(Form, C.Name + ".OnInitialize", C.OnInitialize);
            return X;
          } else if constexpr (std::is_same_v<T, TDXImageListDefinition>) {
            auto* X = new TDXImageList(&Form);
            X->ReadDefinition(C);
            return X;
          } else if constexpr (std::is_same_v<T, TDXTimerDefinition>) {
            auto* X = new TDXTimer(&Form);
            X->ReadDefinition(C);
            X->OnTimer = Bind<TTimerEvent>(Form, C.Name + ".OnTimer", C.OnTimer);
            return X;
          } else if constexpr (std::is_same_v<T, TDXWaveListDefinition>) {
            auto* X = new TDXWaveList(&Form);
            X->ReadDefinition(C);
            return X;
          } else {
            // TDXSoundDefinition, the one alternative left; a type added to the variant needs its
            // own branch above.
            auto* X = new TDXSound(&Form);
            X->ReadDefinition(C);
            return X;
          }
        },
        Definition);
    Form.SetPublishedField(Component->Name, Component);
    Created.push_back(Component);
  }
  Form.OnCreate = Bind<TNotifyEvent>(Form, "OnCreate", D.OnCreate);
  Form.OnKeyDown = Bind<TKeyEvent>(Form, "OnKeyDown", D.OnKeyDown);
  // Only once every component exists and every event is bound, so that Loaded can rely on
  // components defined after its own.
  for (TComponent* Component : Created) Component->Loaded();
}
