// Tests compile components and services just in time, without zone.js.
import '@angular/compiler';
import { NgModule, provideZonelessChangeDetection } from '@angular/core';
import { TestBed, getTestBed } from '@angular/core/testing';
import { BrowserTestingModule, platformBrowserTesting } from '@angular/platform-browser/testing';
import { afterEach, vi } from 'vitest';
import { provideDictionaries } from '../app/dictionaries';
import { formatLang } from '../app/core/i18n/formats';
import { provideExportSources } from '../app/export-sources';
import { removeFakeHost } from './fake-host';
import { cancelLeftoverTimers, trackTimers } from './leftover-timers';

// The window's full dictionaries and export sources, as the root hands them in.
@NgModule({ providers: [provideZonelessChangeDetection(), provideDictionaries(), provideExportSources()] })
class ZonelessTestingModule {}

// jsdom draws no canvas and says so on every call; a page there behaves as in a web view without 2D canvases.
HTMLCanvasElement.prototype.getContext = () => null;

// Files may share one module registry (one worker runs several files): set up once.
if (!getTestBed().platform) {
  TestBed.initTestEnvironment([BrowserTestingModule, ZonelessTestingModule], platformBrowserTesting());
  trackTimers();
}

// Registered first, so it runs after every test file's own afterEach.
afterEach(() => {
  vi.useRealTimers();
  TestBed.resetTestingModule();
  cancelLeftoverTimers();
  removeFakeHost();
  // Windows share local storage; tests must not.
  localStorage.clear();
  formatLang.set('fr');
});
