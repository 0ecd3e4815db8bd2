// Every web notification of the site becomes a desktop notification, and
// permission always reads as granted. A click on the desktop notification
// comes back as the instance's "click" event; close() takes it off the desktop.
(() => {
  'use strict';

  const selo = window.__selo;
  let permission = 'granted';
  // The instances whose clicks can still come back, by name, oldest first;
  // a page that sends without end keeps only the latest.
  const MAX_KEPT = 100;
  const kept = new Map();
  const documentName = Math.random().toString(36).slice(2);
  let sent = 0;

  function Notification(title, options) {
    try {
      const textOf = (value) => (value === undefined || value === null ? '' : String(value));
      const body = textOf(options && options.body);
      const iconText = textOf(options && options.icon);
      const shell = window.__SHELL__;
      if (!shell) return;
      const params = {
        title: String(title),
        body,
        icon: iconText.startsWith('/') ? window.location.origin + iconText : iconText,
      };
      if (!(this instanceof Notification)) {
        shell.invoke('send_notification', { params }).catch(() => {});
        return;
      }
      sent += 1;
      const id = `${documentName}-${sent}`;
      Object.defineProperty(this, 'id', { value: id });
      this.onclick = null;
      kept.set(id, this);
      if (kept.size > MAX_KEPT) kept.delete(kept.keys().next().value);
      shell.invoke('send_notification', { params, id }).catch(() => {});
    } catch (error) {
      console.error('[Selo] Failed to send notification:', error);
    }
  }
  const listenersOf = new WeakMap();
  Object.assign(Notification.prototype, {
    close() {
      if (!kept.delete(this.id)) return;
      const shell = window.__SHELL__;
      if (shell) shell.invoke('close_notification', { id: this.id }).catch(() => {});
    },
    addEventListener(type, listener) {
      if (type !== 'click' || typeof listener !== 'function') return;
      const listeners = listenersOf.get(this) || new Set();
      listeners.add(listener);
      listenersOf.set(this, listeners);
    },
    removeEventListener(type, listener) {
      const listeners = listenersOf.get(this);
      if (type === 'click' && listeners) listeners.delete(listener);
    },
  });
  Notification.requestPermission = async () => 'granted';
  Object.defineProperty(Notification, 'permission', {
    enumerable: true,
    get: () => permission,
    set: (value) => {
      permission = value;
    },
  });

  // Called by the program when the person clicks the desktop notification.
  function clicked(id) {
    const instance = kept.get(id);
    if (!instance) return;
    kept.delete(id);
    const event = new Event('click', { cancelable: true });
    const handlers = [instance.onclick, ...(listenersOf.get(instance) || [])];
    for (const handler of handlers) {
      if (typeof handler !== 'function') continue;
      try {
        handler.call(instance, event);
      } catch (error) {
        console.error(error);
      }
    }
  }

  document.addEventListener('DOMContentLoaded', () => {
    try {
      window.Notification = Notification;
    } catch {
      // A page that locked its Notification keeps it.
    }
  });

  selo.addPart('notifications', { clicked });
})();
