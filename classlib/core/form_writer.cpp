/*
 * Turns a live component and what it holds into a tree of form values, then formats that tree as
 * text. WriteComponent builds one node per component and recurses through GetChildren, while
 * WriteProperties fills a node's property list and recurses into owned objects and collection
 * items. When the published properties of an instance are done, its DefineProperties is called
 * with this writer, and the values it writes come back through DefineProperty and the Write
 * methods. Those callbacks find their target in shared fields (prefix_, out_, ancestor_), which
 * WriteProperties sets just before the call and restores after it. Formatting starts only once the
 * whole tree exists.
 */
#include "classlib/core/form_writer.h"

#include <vector>

#include "classlib/core/collection.h"
#include "classlib/core/component.h"
#include "classlib/core/errors.h"
#include "classlib/core/file_stream.h"
#include "classlib/core/filer.h"
#include "classlib/core/form_text.h"
#include "classlib/core/memory_stream.h"
#include "platform/code_page.h"

namespace classlib {

// Friend of TComponent for its writing state.
class TFormWriter final : public TWriter {
 public:
  // Both components are borrowed and must outlive the writer. A null ancestor means that values
  // are compared with their stored defaults alone.
  TFormWriter(TComponent& root, TComponent* ancestor) : root_(&root), ancestorRoot_(ancestor) {}

  TFormObject Write() { return WriteComponent(*root_, ancestorRoot_); }

  TComponent* Root() const override { return root_; }

  void DefineProperty(const std::string& name, const std::function<void(TReader&)>&,
                      const std::function<void(TWriter&)>& writeData, bool hasData) override {
    // A property without data leaves no line at all. The reading callback is ignored, since this
    // filer only writes.
    if (!hasData || !writeData) return;
    // The callback must leave exactly one finished value: a number, text or identifier, or one
    // list with every begin matched by an end. Resetting first keeps a value left by an earlier
    // property, or by one that threw, out of this one.
    result_ = TFormValue();
    hasResult_ = false;
    open_.clear();
    writeData(*this);
    if (!hasResult_ || !open_.empty()) throw EWriteError("The value of " + name + " was not written whole");
    // With prefix_ "SQL." and name "Strings" the line is named "SQL.Strings". The source line is 0
    // because the tree was not parsed from a file.
    out_->push_back({prefix_ + name, std::move(result_), 0});
  }

  void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>&,
                            const std::function<void(TStream&)>& writeData, bool hasData) override {
    if (!hasData || !writeData) return;
    // The data is collected in memory first, since the tree needs the bytes as one value. Data
    // that turns out to be empty still gives a property, as only hasData decides whether it is
    // written.
    TMemoryStream stream;
    writeData(stream);
    TFormValue value;
    value.Kind = TFormValueKind::Binary;
    value.Text.assign(stream.Memory(), static_cast<std::size_t>(stream.Size()));
    out_->push_back({prefix_ + name, std::move(value), 0});
  }

  void WriteInteger(std::int64_t value) override {
    TFormValue v;
    // Kind is left alone because a new TFormValue is already an Integer.
    v.Integer = value;
    Put(std::move(v));
  }
  void WriteFloat(double value) override {
    TFormValue v;
    v.Kind = TFormValueKind::Float;
    v.Float = value;
    Put(std::move(v));
  }
  void WriteString(const std::string& value) override { Put(Text(TFormValueKind::String, value)); }
  void WriteBoolean(bool value) override { Put(Text(TFormValueKind::Identifier, value ? "True" : "False")); }
  void WriteIdent(const std::string& value) override { Put(Text(TFormValueKind::Identifier, value)); }
  void WriteListBegin() override {
    TFormValue list;
    list.Kind = TFormValueKind::List;
    // The list goes into its place while still empty, and later values are added to it there
    // through the pointer kept in open_.
    open_.push_back(Put(std::move(list)));
  }
  void WriteListEnd() override {
    if (open_.empty()) throw EWriteError("No list is being written");
    // Nothing is copied on closing, because the list already sits in its parent or in result_.
    open_.pop_back();
  }

 private:
  static TFormValue Text(TFormValueKind kind, std::string text) {
    TFormValue value;
    value.Kind = kind;
    value.Text = std::move(text);
    return value;
  }

  // Adds a value to the open list, or makes it the defined property's value.
  TFormValue* Put(TFormValue value) {
    // The pointers in open_ stay valid because only the innermost open list grows. An outer list
    // gets its next item, which may move its items in memory, only after the inner list has been
    // closed and its pointer dropped.
    if (!open_.empty()) {
      open_.back()->Items.push_back(std::move(value));
      return &open_.back()->Items.back();
    }
    // Outside a list a second value has no place to go, so it is an error rather than a
    // replacement of the first.
    if (hasResult_) throw EWriteError("A defined property holds one value");
    hasResult_ = true;
    result_ = std::move(value);
    return &result_;
  }

  TFormObject WriteComponent(TComponent& component, TComponent* ancestor) {
    // An ancestor of another class may lack these properties, so it is dropped. The component is
    // then written in full and not as inherited.
    if (ancestor && &ancestor->ClassType() != &component.ClassType()) ancestor = nullptr;
    TFormObject object;
    object.Name = component.Name();
    object.ClassName = component.ClassName();
    // A component the ancestor has is read into, not created, when the text is read
    // into an instance made from the ancestor.
    object.Inherited = ancestor && &component != root_;
    // The writing state covers the component's properties and its children, and is taken off again
    // on both the normal and the throwing path.
    component.IncludeState(TComponentState{csWriting});
    try {
      WriteProperties(component, "", ancestor, object.Properties);
      component.GetChildren(
          [&](TComponent* child) {
            // A component owned by something other than the root is skipped together with its own
            // children, since the recursion never enters it.
            if (child->Owner() != root_) return;
            // The peer is looked up by name in the ancestor's root, not among the children of this
            // component's ancestor, so a component that now has a different parent still finds it.
            TComponent* peer = ancestorRoot_ ? ancestorRoot_->FindComponent(child->Name()) : nullptr;
            object.Children.push_back(WriteComponent(*child, peer));
          },
          root_);
    } catch (...) {
      component.ExcludeState(TComponentState{csWriting});
      throw;
    }
    component.ExcludeState(TComponentState{csWriting});
    return object;
  }

  // The name a reference is written with; empty when it cannot be named.
  std::string ReferenceName(const TComponent* component) const {
    // The caller passes a component that is not null. For a Table1 owned by the root the result is
    // "Table1", and for one owned by another component named Form2 it is "Form2.Table1". If the
    // owner is missing or unnamed, the result is empty.
    if (component == root_) return root_->Name();
    if (component->Name().empty()) return std::string();
    if (component->Owner() == root_) return component->Name();
    if (component->Owner() && !component->Owner()->Name().empty())
      return component->Owner()->Name() + "." + component->Name();
    return std::string();
  }

  static TFormValue SimpleValue(const TPropertyInfo& info, const TPropertyValue& value) {
    TFormValue out;
    switch (info.Kind) {
      case TPropertyKind::Boolean:
        return Text(TFormValueKind::Identifier, std::get<std::int64_t>(value) ? "True" : "False");
      case TPropertyKind::Enumeration: {
        // An ordinal outside the name table is written as a plain integer so that the value is not
        // lost.
        std::int64_t ordinal = std::get<std::int64_t>(value);
        if (ordinal >= 0 && ordinal < static_cast<std::int64_t>(info.Enum->Names.size()))
          return Text(TFormValueKind::Identifier, info.Enum->Names[static_cast<std::size_t>(ordinal)]);
        out.Integer = ordinal;
        return out;
      }
      case TPropertyKind::Set: {
        out.Kind = TFormValueKind::Set;
        auto bits = static_cast<std::uint64_t>(std::get<std::int64_t>(value));
        // Bit i stands for name i, so bits 5 with the names a, b, c gives [a, c]. The limit of 64
        // keeps the shift within the width of the type, and bits beyond the names are not written.
        for (std::size_t i = 0; i < info.Enum->Names.size() && i < 64; ++i)
          if (bits >> i & 1) out.Elements.push_back(info.Enum->Names[i]);
        return out;
      }
      case TPropertyKind::Float:
        out.Kind = TFormValueKind::Float;
        out.Float = std::get<double>(value);
        return out;
      case TPropertyKind::String:
        return Text(TFormValueKind::String, std::get<std::string>(value));
      default:
        out.Integer = std::get<std::int64_t>(value);
        // The first identifier with an equal value is used; a number without one stays an integer.
        if (info.IntegerIdents)
          for (const TIntegerIdent& ident : *info.IntegerIdents)
            if (ident.Value == out.Integer) return Text(TFormValueKind::Identifier, ident.Name);
        return out;
    }
  }

  void WriteProperties(TPersistent& instance, const std::string& prefix, TPersistent* ancestor,
                       std::vector<TFormProperty>& out) {
    // The inherited values are read with this instance's own property infos, which is valid only
    // for an object of the same class. This check also covers owned objects, whose class may
    // differ from the peer's.
    if (ancestor && &ancestor->ClassType() != &instance.ClassType()) ancestor = nullptr;
    for (const TPropertyInfo* info : instance.ClassType().AllProperties()) {
      if (!info->IsStored(instance)) continue;
      TPropertyValue value = info->Get(instance);
      TPropertyValue inherited = ancestor ? info->Get(*ancestor) : TPropertyValue();
      std::string name = prefix + info->Name;
      switch (info->Kind) {
        case TPropertyKind::Object: {
          auto* object = std::get<TPersistent*>(value);
          if (!object) break;
          TPersistent* peer = ancestor ? std::get<TPersistent*>(inherited) : nullptr;
          if (auto* collection = dynamic_cast<TCollection*>(object)) {
            // A collection is written whole or not at all. With a peer it is left out when both
            // format alike, so one emptied since the ancestor is still written as empty. Without a
            // peer an empty one is left out.
            TFormValue items = CollectionValue(*collection);
            if (peer) {
              if (auto* peerCollection = dynamic_cast<TCollection*>(peer))
                if (FormatItems(CollectionValue(*peerCollection)) == FormatItems(items)) break;
            } else if (items.Collection.empty()) {
              break;
            }
            out.push_back({name, std::move(items), 0});
          } else {
            // Owned objects add to the same flat list under a longer prefix: Name inside Font
            // becomes "Font.Name".
            WriteProperties(*object, name + ".", peer, out);
          }
          break;
        }
        case TPropertyKind::Event: {
          const TMethod& method = std::get<TMethod>(value);
          if (!method.Assigned() || (ancestor && std::get<TMethod>(inherited) == method)) break;
          if (method.Data != root_) break;  // only the form's own handlers have names
          const TMethodInfo* entry = root_->ClassType().FindMethodByCode(method.Code);
          if (entry) out.push_back({name, Text(TFormValueKind::Identifier, entry->Name), 0});
          break;
        }
        case TPropertyKind::Component: {
          auto* component = dynamic_cast<TComponent*>(std::get<TPersistent*>(value));
          std::string target = component ? ReferenceName(component) : std::string();
          std::string before;
          if (ancestor)
            if (auto* peer = dynamic_cast<TComponent*>(std::get<TPersistent*>(inherited))) before = peer->Name();
          if (target == before) break;
          // Both names empty was ruled out above, so "nil" appears only where the ancestor's
          // reference has a name that must be cleared on reading.
          out.push_back({name, Text(TFormValueKind::Identifier, target.empty() ? "nil" : target), 0});
          break;
        }
        default:
          if (info->IsDefault(value) || (ancestor && inherited == value)) break;
          out.push_back({name, SimpleValue(*info, value), 0});
          break;
      }
    }
    // The fields are set only now, after the recursion into owned objects, so that defined
    // properties land under this instance's prefix and in its list. They are restored even on an
    // exception, because out_ points at a list belonging to a caller.
    TPersistent* savedAncestor = ancestor_;
    std::string savedPrefix = prefix_;
    std::vector<TFormProperty>* savedOut = out_;
    ancestor_ = ancestor;
    prefix_ = prefix;
    out_ = &out;
    try {
      instance.DefineProperties(*this);
    } catch (...) {
      ancestor_ = savedAncestor;
      prefix_ = savedPrefix;
      out_ = savedOut;
      throw;
    }
    ancestor_ = savedAncestor;
    prefix_ = savedPrefix;
    out_ = savedOut;
  }

  TFormValue CollectionValue(TCollection& collection) {
    TFormValue value;
    value.Kind = TFormValueKind::Collection;
    for (int i = 0; i < collection.Count(); ++i) {
      TFormItem item;
      // Each item gets its own list and an empty prefix, and no ancestor: items are not matched
      // one by one with those of a peer, so their values are compared with the defaults only.
      WriteProperties(*collection.Items(i), "", nullptr, item.Properties);
      value.Collection.push_back(std::move(item));
    }
    return value;
  }

  // Two collections are equal when they would be written alike.
  static std::string FormatItems(const TFormValue& items) {
    // The formatter takes a whole object, so the items are wrapped in a throwaway one. Both sides
    // get the same wrapper, which leaves the items as the only possible difference.
    TFormObject holder;
    holder.ClassName = "T";
    holder.Properties.push_back({"Items", items, 0});
    return FormatFormText(holder, platform::AnsiCodePage());
  }

  TComponent* root_;
  TComponent* ancestorRoot_;
  // Where defined properties of the object being written go.
  std::string prefix_;
  // Null except while an instance's DefineProperties runs.
  std::vector<TFormProperty>* out_ = nullptr;
  // The value of the defined property being written.
  TFormValue result_;
  bool hasResult_ = false;
  // Open lists, outermost first; the pointers lead into result_ and are not owned.
  std::vector<TFormValue*> open_;
};

std::string WriteForm(TComponent& root, TComponent* ancestor) {
  TFormObject tree = TFormWriter(root, ancestor).Write();
  return FormatFormText(tree, platform::AnsiCodePage());
}

void WriteFormFile(TComponent& root, const std::string& path, TComponent* ancestor) {
  // The text is complete before the file is opened, so an error while writing the components
  // leaves the file at path untouched.
  std::string text = WriteForm(root, ancestor);
  TFileStream file(path, fmCreate);
  file.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

}  // namespace classlib
