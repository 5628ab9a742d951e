inherited FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    SelectStr = 'a : x, b : y'
    SelChar = 'B'
    object CheckBox1: TCheckBox
      object Label1: TLabel
        FocusControl = nil
      end
    end
  end
  object TLabel
    Caption = 'unnamed'
  end
end
