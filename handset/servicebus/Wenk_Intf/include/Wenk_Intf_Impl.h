#pragma once
// The common base of the interface layer's classes: it hands out the
// interface store (fetched on first use) and keeps the owner, the
// interface-layer singleton, that SetOwner gives it.

class CWenkInf;
class CWenk_Intf_DB;

class CWenk_Intf_Impl {
  public:
    CWenk_Intf_Impl() = default;
    virtual ~CWenk_Intf_Impl() = default;
    CWenk_Intf_Impl(const CWenk_Intf_Impl&) = delete;
    CWenk_Intf_Impl& operator=(const CWenk_Intf_Impl&) = delete;

    virtual void SetOwner(CWenkInf* owner) { m_Owner = owner; }
    // The owner, GetWenkInf() on first use.
    virtual CWenkInf* GetOwner();
    // The store, GetWenkStore() on first use.
    virtual CWenk_Intf_DB* GetStore();

  protected:
    CWenkInf* m_Owner = nullptr;
    CWenk_Intf_DB* m_Store = nullptr;
};
