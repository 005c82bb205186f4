/** Stands in for an account-window page that arrives in a later version. */
export default function AccountPagePlaceholder({ title }: { title: string }) {
  return (
    <div className="tdl-account-profile">
      <h2>{title}</h2>
      <p className="tdl-account-soon">These settings are coming soon.</p>
    </div>
  );
}
