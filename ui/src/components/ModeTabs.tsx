import { Tabs } from 'antd';
import { t } from '../i18n';
import { MODES, ModeIcon, type Mode } from '../modes';

const MODE_KEYS: Mode[] = ['encrypt', 'decrypt'];

const tabItems = () =>
  MODE_KEYS.map((key) => ({
    key,
    label: (
      <>
        <ModeIcon mode={key} />
        {t(MODES[key].tabLabel)}
      </>
    ),
  }));

interface ModeTabsProps {
  mode: Mode;
  onChange: (mode: Mode) => void;
}

export function ModeTabs({ mode, onChange }: ModeTabsProps) {
  return (
    <Tabs
      className="mode-tabs"
      // The rest of their look is the theme's Tabs tokens.
      styles={{ item: { fontWeight: 500 }, indicator: { borderRadius: 2 } }}
      centered
      activeKey={mode}
      items={tabItems()}
      onChange={(key) => onChange(key as Mode)}
    />
  );
}
