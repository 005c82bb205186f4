// The URL-import dialog's place in the workspace; the import itself comes later.

import * as Dialog from "@radix-ui/react-dialog";

export interface UrlImportDialogProps {
  open: boolean;
  seed: string;
  onOpenChange(open: boolean): void;
}

export function UrlImportDialog({ open, seed, onOpenChange }: UrlImportDialogProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="tdl-dialog-overlay" />
        <Dialog.Content className="tdl-dialog" aria-describedby={undefined}>
          <Dialog.Title className="tdl-dialog-title">Import from URL</Dialog.Title>
          <input className="tdl-dialog-input" defaultValue={seed} placeholder="https://" aria-label="Address" readOnly />
          <p className="tdl-dialog-text">Importing from an address arrives in a later version.</p>
          <Dialog.Close className="tdl-dialog-close">Close</Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
